// `throw` raises any value; `catch` receives it; engine errors arrive as their text.
try { throw "plain text"; } catch (e) { print(e); }
try { throw #{ code: 7 }; } catch (e) { print(e.code); }
try { [1, 2][5]; } catch (e) { print(e); }
try { undefined_function(1); } catch (e) { print(e); }
try {
  try { throw 1; } catch (inner) { throw inner + 1; }
} catch (outer) {
  print(outer);
}
try { throw; } catch { print("caught without a name"); }
try { throw; } catch (e) { print(type_of(e)); }
try { parse_int("x"); } catch (e) { print(e); }
fn fails(x) { if x > 2 { throw `too big: ${x}`; } x }
print(fails(1));
fails(3)

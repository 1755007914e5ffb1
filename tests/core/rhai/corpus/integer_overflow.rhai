// i64 arithmetic is checked: the maximum plus one is an error, not a wrap.
let max = 9223372036854775807;
print(max);
print(max - 1 + 1);
try { let y = max * 2; } catch (e) { print(e); }
try { let y = -max - 2; } catch (e) { print(e); }
try { let y = 2 ** 63; } catch (e) { print(e); }
print(abs(-5));
max + 1

// A function's value is its last statement's, with or without a trailing semicolon;
// `if`, `switch` and blocks are expressions.
fn plain(x) { x + 1 }
fn with_semicolon(x) { x + 2; }
fn early(x) { if x > 0 { return "positive"; } "not positive" }
fn nothing() { let a = 1; }
print(plain(1));
print(with_semicolon(1));
print(early(5));
print(early(-5));
print(type_of(nothing()));
let kind = if plain(0) == 1 { "one" } else { "other" };
print(kind);
let size = switch 7 { 0 => "zero", 1..5 => "small", 5..=9 => "medium", _ => "large" };
print(size);
let v = { let t = 20; t * 2 };
print(v);
let s = switch "b" { "a" | "b" => 1, _ => 2 };
print(s);
let guarded = switch 3 { 3 if false => "never", 3 => "three", _ => "else" };
print(guarded);
40 + 2

// Script functions overload by arity; library functions by the exact kinds of their arguments.
fn describe() { "none" }
fn describe(a) { `one: ${a}` }
fn describe(a, b) { `two: ${a}, ${b}` }
print(describe());
print(describe(1));
print(describe(1, "x"));
print(abs(-3));
print(abs(-3.5));
print(max(2, 7));
print(max(2.0, 7.5));
print(type_of(to_int(2.5)));
print(type_of(to_float(2)));
// An integer with a float counts as a float; no form takes a string.
print(max(2, 7.5));
max(2, "7")

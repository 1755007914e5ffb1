// Top-level constants reach functions through `global::`.
const LIMIT = 5;
const DOUBLE = LIMIT * 2;
fn check(x) { x < global::LIMIT }
fn doubled() { global::DOUBLE }
print(check(3));
print(check(7));
print(doubled());
print(LIMIT);
LIMIT + doubled()

// A call whose arguments match no form fails with the not-found error, naming the kinds.
fn two(a, b) { a + b }
print(two(1, 2));
two(1)

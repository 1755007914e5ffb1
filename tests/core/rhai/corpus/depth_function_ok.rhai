// Inside a function, expressions nest 32 deep: the body, a statement and 30 parentheses.
fn f() {
  ((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))
}
print(f());

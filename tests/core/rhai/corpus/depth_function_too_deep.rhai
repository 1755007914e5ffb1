// One level more than a function allows fails to compile.
fn f() {
  (((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))
}
print(f());

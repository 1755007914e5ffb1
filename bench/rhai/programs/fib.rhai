fn fib(n) { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } }
let r = 0;
for i in 0..5 { r = fib(28); }
print(r);

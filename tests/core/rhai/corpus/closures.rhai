// Function pointers and closures: `Fn`, `call`, `curry`, captured variables.
fn add(a, b) { a + b }
let f = Fn("add");
print(f.call(1, 2));
print(call(f, 3, 4));
let add10 = f.curry(10);
print(add10.call(5));
print(add10(6));
let base = 100;
let plus_base = |x| x + base;
print(plus_base.call(1));
base = 0;
print(plus_base.call(1));
let nested = |x| { let g = |y| x * y + base; g.call(3) };
print(nested.call(2));
print([1, 2, 3, 4].map(|v| v * v).filter(|v| v % 2 == 0));
print([3, 1, 2].reduce(|sum, v| sum + v, 0));
let sorted = [3, 1, 2];
sorted.sort(|a, b| b - a);
print(sorted);
print(type_of(plus_base));
print(f.name);
Fn("nope").call()

// Loops: for over ranges, arrays and strings, while, loop, do, break and continue.
let out = [];
for i in 0..5 { if i == 1 { continue; } if i == 4 { break; } out.push(i); }
print(out);
for i in 1..=3 { out.push(i * 10); }
print(out);
for (v, i) in ["a", "b"] { print(`${i}:${v}`); }
for c in "hé" { print(c); }
let r = range(2, 4);
for i in r { print(i); }
let n = 0;
loop { n += 1; if n >= 3 { break; } }
print(n);
do { n -= 1; } while n > 0;
print(n);
do { n += 5; } until n > 12;
print(n);
let total = 0;
let k = 10;
while k > 0 { k -= 1; if k % 2 == 0 { continue; } total += k; }
total

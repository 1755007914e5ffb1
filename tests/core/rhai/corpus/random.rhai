// The random package: integers (also in a range), floats, booleans (also with a
// probability), shuffling and sampling.
let ok = true;
for i in 0..50 {
  let d = rand(1, 6);
  ok = ok && d >= 1 && d <= 6;
  let e = rand(0..3);
  ok = ok && e >= 0 && e < 3;
  let f = rand_float();
  ok = ok && f >= 0.0 && f < 1.0;
  let g = rand_float(2.0, 3.0);
  ok = ok && g >= 2.0 && g <= 3.0;
}
print(ok);
print(type_of(rand()));
print(rand_bool(0.0));
print(rand_bool(1.0));
print(type_of(rand_bool()));
let a = [1, 2, 3, 4, 5];
a.shuffle();
print(a.len());
a.sort();
print(a);
print(a.sample(3).len());
print(a.contains(a.sample()));
rand(5, 1)

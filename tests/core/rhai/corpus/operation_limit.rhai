// A run has 10,000 operations (about one per expression node, loop iteration and
// call); past them it stops, and `try` cannot catch that.
let n = 0;
while n < 1000 { n += 1; }
print(n);
try {
  loop { n += 1; }
} catch (e) {
  print("not caught");
}

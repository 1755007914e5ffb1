let total = 0;
let hits = 0;
for i in 0..200000 {
  let s = `item-${i}-${i % 7}`;
  total += s.len();
  if s.contains("-3") { hits += 1; }
}
let parts = 0;
let line = "alpha,beta,gamma,delta,epsilon";
for i in 0..20000 {
  parts += line.split(",").len();
}
print(`${total} ${hits} ${parts}`);

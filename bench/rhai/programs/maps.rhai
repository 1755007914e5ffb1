let m = #{};
for i in 0..100000 {
  m[`k${i}`] = i;
}
let sum = 0;
for i in 0..100000 {
  sum += m[`k${i}`];
}
let p = #{x: 0, y: 0, z: 0};
for i in 0..100000 {
  p.x += 1;
  p.y += 2;
  p.z = p.x + p.y;
}
print(`${m.len()} ${sum} ${p.z}`);

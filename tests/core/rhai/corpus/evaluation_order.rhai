// Each side of an assignment is evaluated once, the right side first.
fn loud(v) { print(`evaluated ${v}`); v }
let s = "a";
s += loud("b");
let a = [1, 2];
a[0] = loud("heap");
a[loud(1)] = loud(5);
let m = #{};
m.x = loud(3);
m.x += loud(4);
let f = 1.5;
f *= loud(2);
print(s);
print(a);
print(m);
f

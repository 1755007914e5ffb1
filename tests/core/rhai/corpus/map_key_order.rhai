// Object map keys iterate in ascending order, whatever order they were set in.
let m = #{ zebra: 1, apple: 2, "mango": 3 };
m.banana = 4;
m["Apple"] = 5;
print(m);
print(m.keys());
print(m.values());
for k in m.keys() { print(`${k} -> ${m[k]}`); }
print(m.len());
print("apple" in m);
m.remove("zebra");
m

// A method call on a missing property sees () and adds nothing; a constant's
// value with effects is computed when the script runs, not when it compiles;
// sorting with a comparison that contradicts itself keeps every element.
const SHOWN = print("printed once, by the run");
let m = #{ a: [1] };
print(m.missing.type_of());
m.a.push(2);
print(m);
let a = [5, 3, 8, 1, 9, 2];
a.sort(|x, y| if rand_bool() { 1 } else { -1 });
a.sort();
print(a);
a.sort(|x, y| y - x);
a

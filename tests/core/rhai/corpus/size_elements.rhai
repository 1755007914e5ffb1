// A value holds at most 100,000 elements, nested contents counted.
//! max-operations 1000000
let a = [];
a.pad(100000, 0);
print(a.len());
let b = [[1, 2], [3]];
let c = [a.extract(0, 99998)];
print(c[0].len());
c.push(b);

// A value holds at most 1 MiB of text.
//! max-operations 1000000
let s = "0123456789abcdef";
while s.len() < 1048576 { s += s; }
print(s.len());
s += "x";

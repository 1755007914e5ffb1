// Strings: interpolation, characters and the library's functions.
let name = "Velmoran";
let n = 3;
print(`Hello, ${name}! ${n} + 1 = ${n + 1}`);
print(`nested ${ `inner ${n}` } done`);
print(`multi
line`);
print(name.len());
print(name.to_upper());
print(name.contains("mor"));
print(name.index_of('m'));
print(name.sub_string(3, 4));
print(name[0]);
print("a,b,,c".split(","));
let s = "  padded  ";
s.trim();
print(`[${s}]`);
let r = "one two one";
r.replace("one", "1");
print(r);
print("abc" + 1 + 2.5 + true + 'x');
print("b" > "a");
print("héllo".chars());
debug("quote \" and \\ backslash");
print(to_string(12) + to_debug("x"));
print(parse_int("42") + 1);
print(parse_float("2.5"));
parse_int("4x2")

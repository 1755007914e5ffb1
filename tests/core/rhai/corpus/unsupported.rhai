// Constructs outside the supported language fail to compile, naming the construct.
let m = #{ a: 1 };
print(eval("m.a"));

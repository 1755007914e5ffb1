// A missing map property or key is (); a missing variable or function is an error.
let m = #{ a: 1 };
print(type_of(m.b));
print(m["c"] == ());
print(m.b ?? "default");
let e = #{};
e.x.y = 1;

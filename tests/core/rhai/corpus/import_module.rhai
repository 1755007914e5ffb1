// `import` reads a module from the module folder once; its exports and functions
// are reached through its alias.
import "helpers" as h;
import "helpers" as again;
print(h::GREETING);
print(h::counted);
print(h::double(21));
print(again::greet("world"));
fn via_module(x) { h::double(x) + 1 }
print(via_module(4));
h::secret()

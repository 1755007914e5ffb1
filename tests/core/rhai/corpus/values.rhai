// Value kinds, their type names, equality and copies (arrays and maps copy on write).
print(type_of(()));
print(type_of(true));
print(type_of(1));
print(type_of(1.5));
print(type_of('c'));
print(type_of("s"));
print(type_of([]));
print(type_of(#{}));
print(type_of(1..2));
print(1 == 1.0);
print(1 == "1");
print([1, [2]] == [1, [2]]);
print(#{a: 1} != #{a: 2});
let a = [1, 2];
let b = a;
b.push(3);
print(a);
print(b);
let m = #{ list: [1] };
let n = m;
n.list.push(2);
print(m);
print(n);
// `len` reads as a property, except on a map, whose properties are its keys.
print([a.len, "héllo".len, [].is_empty, #{}.len]);
print(2 in [1, 2]);
print("x" in "xyz");
print(3 in 1..3);
debug(());
debug('c');
(1..=3)

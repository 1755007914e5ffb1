// Arrays and maps nest at most 64 deep.
let v = [];
let depth = 1;
while depth < 64 { v = [v]; depth += 1; }
print(depth);
let m = #{ inner: v };

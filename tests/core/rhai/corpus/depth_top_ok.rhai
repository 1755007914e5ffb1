// At the top level, expressions nest 64 deep: a statement and 63 parentheses.
let x = (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1)))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))));
print(x);

// A constant cannot be assigned: the script does not compile.
const LIMIT = 5;
print(LIMIT);
LIMIT = 6;

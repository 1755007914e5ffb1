let x = 1000000;
while x > 0 { x -= 1 }
print(x);

let x = 1;
eval("x + 1")

// Integer division and remainder by zero are errors; float division follows IEEE.
try { 1 / 0; } catch (e) { print(e); }
try { 7 % 0; } catch (e) { print(e); }
print(1.0 / 0.0);
print(7 / 2);
print(-7 / 2);
print(-7 % 3);
let zero = 0;
10 / zero

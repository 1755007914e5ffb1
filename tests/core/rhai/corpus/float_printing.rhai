// Floats print in their shortest exact form, always with a point or an exponent.
print(1.0);
print(0.1 + 0.2);
print(10.0 / 4);
print(1.0 / 3.0);
print(-0.5);
print(100000.0);
print(1e20);
print(2.5e-12);
print(to_float(3));
print(3 + 0.5);
print(to_int(2.9));
print(to_int(-2.9));
debug([1.5, 2.0]);
print(floor(2.7));
print(sqrt(2.0));
2.0 * 2

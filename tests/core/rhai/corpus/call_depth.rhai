// At most 16 nested function calls: 16 levels run, the 17th fails.
fn down(n) { if n <= 1 { n } else { 1 + down(n - 1) } }
print(down(16));
try { down(17); } catch (e) { print("not caught"); }

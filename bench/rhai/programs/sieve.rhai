let n = 1000000;
let flags = [];
flags.pad(n + 1, true);
let count = 0;
let i = 2;
while i <= n {
  if flags[i] {
    count += 1;
    let j = i * i;
    while j <= n { flags[j] = false; j += i; }
  }
  i += 1;
}
print(count);

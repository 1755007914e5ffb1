// A script function called as a method sees the object as `this` and can change it.
fn bump(by) { this.count += by; this.count }
fn reset() { this.count = 0; }
fn describe() { `count is ${this.count}` }
let counter = #{ count: 1 };
print(counter.bump(2));
print(counter.bump(3));
print(counter.describe());
counter.reset();
print(counter);
let n = 10;
fn twice() { this * 2 }
print(n.twice());
let list = [1, 2];
list.push(3);
print(list);
counter

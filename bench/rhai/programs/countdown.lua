local x = 1000000
while x > 0 do x = x - 1 end
print(x)

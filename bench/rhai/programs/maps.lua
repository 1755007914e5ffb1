local m = {}
local count = 0
for i = 0, 99999 do
  local k = "k" .. i
  if m[k] == nil then count = count + 1 end
  m[k] = i
end
local sum = 0
for i = 0, 99999 do
  sum = sum + m["k" .. i]
end
local p = {x = 0, y = 0, z = 0}
for i = 0, 99999 do
  p.x = p.x + 1
  p.y = p.y + 2
  p.z = p.x + p.y
end
print(count .. " " .. sum .. " " .. p.z)

local total = 0
local hits = 0
for i = 0, 199999 do
  local s = "item-" .. i .. "-" .. (i % 7)
  total = total + #s
  if string.find(s, "-3", 1, true) then hits = hits + 1 end
end
local parts = 0
local line = "alpha,beta,gamma,delta,epsilon"
for i = 0, 19999 do
  local t = {}
  for w in string.gmatch(line, "([^,]*)") do t[#t + 1] = w end
  parts = parts + #t
end
print(total .. " " .. hits .. " " .. parts)

-- The peer of `dizez run bench/whole/app.lua`: the lean script a user would
-- write instead of the control, for lua5.4 and luajit alike. It writes the
-- same log entries and box traces: every constant part composed once before
-- the loop, each entry one string appended with one write (io.open "ab",
-- write, close: the log is let go after every error, as the control does),
-- and whether a comma record needs its separator known from the log's
-- state at the start, without a seek. A table is read once into a Lua
-- table (lua5.4 only: string.unpack), for the file look-up and the cache
-- alike.
--   lean.lua KIND LOG PASSES EXE ANSWERS [TABLE RECORDS]
-- EXE is the application's path that the entries name; ANSWERS the box
-- answers (button codes, comma separated).
local kind, log, passes, exe, answers, tableName, records = arg[1], arg[2], tonumber(arg[3]),
                                                            arg[4], arg[5], arg[6],
                                                            tonumber(arg[7])

local format, rep, date, open = string.format, string.rep, os.date, io.open
local stderr = io.stderr

local function line(text)
  return format("%-78s\r\n", text)
end
local function rule(length)
  return line(rep("-", length))
end
local stars = line(rep("*", 78))
local user, module, procedure = "JSMITH", "frmOrder", "cmdSave_Click"
local logText = "Order 55812, customer 0093"
local message = "Order record is locked by another user."
local logOnly = "This is an Application Log Message only. No user response!"
local buttonName = {[3] = "Abort", [4] = "Retry", [5] = "Ignore"}
local logName = {[3] = "ABORT ", [4] = "RETRY ", [5] = "IGNORE"}

-- The table read once: number -> level, and number -> text without its
-- trailing blanks.
local levels, texts = {}, {}
if tableName then
  local f = assert(open(tableName, "rb"))
  local image = f:read("*a")
  f:close()
  local unpack = string.unpack
  for at = 205, #image - 203, 204 do
    local number, level, text = unpack("<i2i2c200", image, at)
    levels[number], texts[number] = level, text:match("^(.-) *$")
  end
end

local boxAnswers = {}
for code in answers:gmatch("%d+") do boxAnswers[#boxAnswers + 1] = tonumber(code) end

-- The text entry's constant pieces around its three varying lines.
local textDate = "Date/Time: %-24s         User ID: " .. user
local textMiddle = table.concat({rule(60), line("Executable File Name:"), rule(21), exe,
                                 "\r\n\r\n", line("Module:    " .. module),
                                 line("Procedure: " .. procedure)})
local textNumbers = "Message Number: %-11dMessage Level: %-10dLine Number: %d"
local textTail = table.concat({
  line(rep(" ", 16) .. "(**Message Level has been Overridden**)"), rule(60),
  line("User Message:"), rule(13), message, "\r\n", rule(14), line("User Response:"), rule(14),
  line(logOnly), rule(60), rule(33), line("Application Provided Information:"), rule(33),
  logText, "\r\n", stars})
-- The comma record's: time, number, level, line, message, response.
local commaFront = '"%s","' .. user .. '","' .. exe .. '","' .. module .. '","' .. procedure ..
                     '",%d,%d,%d,"%s","%s","' .. logText .. '","","","","",""'
local boxTrace = 'message box ""\n  icon: exclamation\n  text: %s\n' ..
                   '  buttons: Abort, Retry, Ignore (default Ignore)\n  answer: %s\n'

local existing = open(log, "rb")
local separator = ""
if existing then
  if existing:read(1) then separator = "\r\n" end
  existing:close()
end

local level = kind == "box" and 30 or 75
for i = 1, passes do
  local entry
  if kind == "text" then
    entry = stars .. line(format(textDate, date("%a %b %e %H:%M:%S %Y"))) .. textMiddle ..
              line(format(textNumbers, 1042, 75, i)) .. textTail
  else
    local number, text, response = 1042, message, logOnly
    if tableName then
      number = (i * 7919) % records + 1
      level, text = levels[number], texts[number]
    end
    if level < 60 then
      local answer = boxAnswers[i]
      stderr:write(format(boxTrace, text, buttonName[answer]))
      response = logName[answer]
    end
    entry = separator ..
              format(commaFront, date("%a %b %e %H:%M:%S %Y"), number, level, i, text, response)
    separator = "\r\n"
  end
  local f = assert(open(log, "ab"))
  f:write(entry)
  f:close()
end

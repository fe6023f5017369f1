-- What a user would write instead of the control, run by plain lua5.4: the
-- same log entries and box traces, composed as strings and appended with
-- io.open, write and close for each error.
--   lua5.4 plain.lua KIND LOG PASSES EXE ANSWERS [TABLE RECORDS]
-- EXE is the application's path that the entries name; ANSWERS the box
-- answers (button codes, comma separated).
local kind, log, passes, exe, answers, tableName, records = arg[1], arg[2], tonumber(arg[3]),
                                                            arg[4], arg[5], arg[6],
                                                            tonumber(arg[7])

local user, module, procedure = "JSMITH", "frmOrder", "cmdSave_Click"
local logText = "Order 55812, customer 0093"
local logOnly = "This is an Application Log Message only. No user response!"
local buttonName = {[3] = "Abort", [4] = "Retry", [5] = "Ignore"}
local logName = {[3] = "ABORT ", [4] = "RETRY ", [5] = "IGNORE"}

local function now()
  return os.date("%a %b %e %H:%M:%S %Y")
end

local boxAnswers = {}
for code in answers:gmatch("%d+") do boxAnswers[#boxAnswers + 1] = tonumber(code) end

-- The table's record of the first number equal or greater: its level and
-- its text without the trailing blanks.
local recordSize = 204
local function unpackRecord(bytes)
  local number, level, text = string.unpack("<i2i2c200", bytes)
  return number, level, text:match("^(.-) *$")
end

local function lookUpInFile(wanted)
  local f = assert(io.open(tableName, "rb"))
  f:read(recordSize) -- the header
  while true do
    local bytes = f:read(recordSize)
    if not bytes or #bytes < recordSize then break end
    local number, level, text = unpackRecord(bytes)
    if number >= wanted then
      f:close()
      if number == wanted then return level, text end
      return nil
    end
  end
  f:close()
end

local cache
local function lookUpInCache(wanted)
  if not cache then
    cache = {}
    local f = assert(io.open(tableName, "rb"))
    local image = f:read("a")
    f:close()
    for at = recordSize + 1, #image - recordSize + 1, recordSize do
      local number, level, text = unpackRecord(image:sub(at, at + recordSize - 1))
      cache[number] = {level, text}
    end
  end
  local found = cache[wanted]
  if found then return found[1], found[2] end
end

local function line(text)
  return string.format("%-78s\r\n", text)
end
local stars = line(string.rep("*", 78))
local function rule(length)
  return line(string.rep("-", length))
end

local function textEntry(number, level, lineNumber, message, response, overridden)
  return table.concat({
    stars,
    line(string.format("Date/Time: %-24s         User ID: %s", now(), user)),
    rule(60), line("Executable File Name:"), rule(21), exe, "\r\n\r\n",
    line("Module:    " .. module), line("Procedure: " .. procedure),
    line(string.format("Message Number: %-11dMessage Level: %-10dLine Number: %d", number, level,
                       lineNumber)),
    overridden and line(string.rep(" ", 16) .. "(**Message Level has been Overridden**)") or "",
    rule(60), line("User Message:"), rule(13), message, "\r\n",
    rule(14), line("User Response:"), rule(14),
    line(response == logOnly and logOnly or "The User Chose: " .. response),
    rule(60), rule(33), line("Application Provided Information:"), rule(33), logText, "\r\n",
    stars})
end

local function commaRecord(number, level, lineNumber, message, response)
  return string.format('"%s","%s","%s","%s","%s",%d,%d,%d,"%s","%s","%s","","","","",""', now(),
                       user, exe, module, procedure, number, level, lineNumber, message, response,
                       logText)
end

local function append(entry, separated)
  local f = assert(io.open(log, "ab"))
  if separated and f:seek("end") > 0 then f:write("\r\n") end
  f:write(entry)
  f:close()
end

local message = "Order record is locked by another user."
for i = 1, passes do
  local number, level, text = 1042, kind == "box" and 30 or 75, message
  if kind == "file" or kind == "cache" then
    number = (i * 7919) % records + 1
    level, text = (kind == "file" and lookUpInFile or lookUpInCache)(number)
  end
  local response = logOnly
  if level < 60 then
    local answer = boxAnswers[i]
    io.stderr:write(string.format(
      'message box ""\n  icon: exclamation\n  text: %s\n  buttons: Abort, Retry, Ignore (default Ignore)\n  answer: %s\n',
      text, buttonName[answer]))
    response = logName[answer]
  end
  if kind == "text" then
    append(textEntry(number, level, i, text, response, true), false)
  else
    append(commaRecord(number, level, i, text, response), true)
  end
end

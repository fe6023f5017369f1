-- The orders demo: an order-entry application's error handling, one case
-- after another, through the DIzez placed by orders.frm. Run it with
--   dizez run --form orders.frm orders.lua
-- from the directory that holds orders.tbl (build/examples/orders after
-- make; make demo runs it there); the logs are written there too.

local Err = DIzez1

-- The form names the table relative to the current directory: without it
-- every error would be the table's built-in text, so the demo stops first.
local tableFile = io.open(Err.ErrorTableName, "rb")
if tableFile == nil then
  error(Err.ErrorTableName .. " is not in the current directory: run the demo from the "
        .. "directory that holds it (build/examples/orders after make), or run make demo", 0)
end
tableFile:close()

-- ErrorResult carries the button in its units digit (1 OK, 3 Abort, 4 Retry,
-- 5 Ignore, 6 Yes, 7 No) and the level's band in its tens digit.
local RETRY_30 = 24
local RETRY_23 = 14

local function report(case)
  print(string.format("%-44s ErrorLevel %3d  ErrorBoxResponse %d  ErrorResult %d", case,
                      Err.ErrorLevel, Err.ErrorBoxResponse, Err.ErrorResult))
end

-- Where in the application an error happened, as a handler in BASIC sets it.
local function at(module, procedure, line)
  Err.ErrorModule = module
  Err.ErrorProcedure = procedure
  Err.ErrorLine = line
end

-- The handler of ErrorTrap: it may change the level and the action.
local supervisor = false
local quiet = {}
function DIzez1_ErrorTrap(e)
  if e.ErrorNumber == 1090 and supervisor then
    e.ErrorLevel = 0 -- a supervisor may give any discount: log it, ask nothing
  elseif quiet[e.ErrorNumber] then
    e.ErrorAction = ActionCancel -- known and harmless: no box, no log entry
  end
end

local textLog = Err.ErrorLogName
local commaLog = "orders.csv"
os.remove(textLog)
os.remove(commaLog)
Err.ErrorUserID = "JSMITH"

print("== Orders demo ==")

-- 1. The record is locked: the user chooses Retry, which the application
--    could act on by trying the save again.
at("frmOrder", "cmdSave_Click", 220)
Err.ErrorLogText = "Order 55812, customer 0093"
Err.UserLogTitle1 = "Customer"
Err.UserLogField1 = "Acme Hardware"
Err.ErrorNumber = 1042
report("1042 record locked (user decision)")
if Err.ErrorResult == RETRY_30 then print("   the user chose Retry: the save is tried again") end

-- From here on the box text also says what kind of message it is.
Err.MessageLiteral = true

-- 2. An informational message: OK only.
at("frmOrder", "cmdSave_Click", 240)
Err.ErrorNumber = 1000
report("1000 order saved (informational)")

-- 3. A warning: Yes or No.
at("frmOrder", "cmdSave_Click", 205)
Err.ErrorLogText = "Credit limit 5000, open orders 4870"
Err.ErrorNumber = 1020
report("1020 credit limit (warning)")
print(Err.ErrorResult % 10 == 6 and "   the user goes on with the order" or "   the order is held")

-- 4. A user decision with a retry loop: print the label until the user stops
--    asking for another try.
local tries = 0
repeat
  tries = tries + 1
  at("modLabels", "PrintLabel", 57)
  Err.ErrorLogText = "Label for order 55812, try " .. tries
  Err.ErrorNumber = 1030
  report("1030 printer not ready, try " .. tries)
until Err.ErrorResult ~= RETRY_23 or tries == 5

-- 5. An uncorrectable message: OK, and the application stops what it does.
at("modData", "OpenOrders", 12)
Err.ErrorNumber = 1050
report("1050 database (uncorrectable)")

-- 6. An explicit result: level 75 shows no box; ErrorResult is the level.
at("modTotals", "Recalculate", 88)
Err.ErrorNumber = 1075
report("1075 total recalculated (explicit result)")

-- 7. A log-only entry: no look-up, no box.
Err.ErrorLogText = "User JSMITH signed on"
Err.LogOnly = true
report("LogOnly entry")

-- 8. A handler that changes the level: for a supervisor the warning becomes
--    level 0, logged only, with the override marked in the log.
supervisor = true
at("frmOrder", "txtDiscount_Validate", 130)
Err.ErrorNumber = 1090
report("1090 discount, handler sets level 0")
supervisor = false

-- 9. A handler that cancels: no box and no log entry at all.
quiet[1095] = true
at("modStock", "Refresh", 41)
Err.ErrorNumber = 1095
report("1095 stock refresh, handler cancels")

-- 10. The same locked record once more, into the comma-delimited log.
Err.MessageLiteral = false
Err.LogFormat = 1
Err.ErrorLogName = commaLog
at("frmOrder", "cmdSave_Click", 220)
Err.ErrorLogText = "Order 55812, customer 0093"
Err.UserLogTitle1 = "Customer"
Err.UserLogField1 = "Acme Hardware"
Err.ErrorNumber = 1042
report("1042 record locked, comma-delimited log")
Err.ErrorNumber = 1000
report("1000 order saved, comma-delimited log")

local function show(name)
  local file = assert(io.open(name, "rb"))
  local text = file:read("a")
  file:close()
  print()
  print("== " .. name .. " (" .. #text .. " bytes) ==")
  io.write((text:gsub("\r\n", "\n")), "\n")
end
show(textLog)
show(commaLog)

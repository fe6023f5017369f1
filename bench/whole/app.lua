-- The application of the whole-process benchmark, run by `dizez run`:
-- passes errors described the way an application describes them, each
-- logged by the control.
--   dizez run [--answers LIST] app.lua KIND LOG PASSES [TABLE RECORDS]
-- KIND: comma or text (log only, the level given), box (level 30: a box,
-- answered from --answers), file or cache (the level and the text from the
-- table, read from the file or from the loaded cache; comma log).
local kind, log, passes, tableName, records = arg[1], arg[2], tonumber(arg[3]), arg[4],
                                              tonumber(arg[5])

local err = AddControl("DIzez", "Err")
err.ErrorLogName = log
err.LogEnabled = true
err.LogFormat = kind == "text" and 0 or 1
err.ErrorUserID = "JSMITH"
if tableName then
  err.ErrorTableName = tableName
  err.TableEnabled = true
  err.ErrorMemoryEnabled = kind == "cache"
end

local level = kind == "box" and 30 or 75
for i = 1, passes do
  err.ErrorModule = "frmOrder"
  err.ErrorProcedure = "cmdSave_Click"
  err.ErrorLine = i
  err.ErrorLogText = "Order 55812, customer 0093"
  if tableName then
    err.ErrorNumber = (i * 7919) % records + 1
  else
    err.ErrorMessageVB = "Order record is locked by another user."
    err.ErrorLevelOVD = level
    err.ErrorNumber = 1042
  end
end

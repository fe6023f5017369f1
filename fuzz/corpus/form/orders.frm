' The form of the orders demo: one DIzez, configured as at design time.
' Save a form of your own with: dizez properties --set NAME=VALUE --save FILE
Begin DIzez DIzez1
   ErrorTableName  =   "orders.tbl"
   TableEnabled    =   -1
   ErrorLogName    =   "orders.log"
   LogEnabled      =   -1
   LogFormat       =   0               ' 0 - Text
   ErrorBoxTitle   =   "Orders"
   MessageLiteral  =   0
   DisplayNumber   =   0
End

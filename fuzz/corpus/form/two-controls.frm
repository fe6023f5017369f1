Begin DIzez DIzez1
   ErrorLogName = "a ""quoted"" name"  ' comment
   LogFormat = 1
   TableEnabled = -1
End
Begin DIzez DIzez2
End

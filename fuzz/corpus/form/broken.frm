Begin DIzez
   = 5
   Name = "unterminated
End extra
End

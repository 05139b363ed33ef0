program ExprOrdinals;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var ch: Char; i: Integer; b: Byte;
begin
  WriteLn(IntToStr(Ord('A')) + ' ' + Chr(66) + ' ' + IntToStr(Ord(#10)));
  ch := 'a';
  Inc(ch);
  WriteLn(ch + ' ' + Succ(ch) + ' ' + Pred(ch) + ' ' + UpCase(ch));
  WriteLn(IntToStr(Ord(Low(Char))));
  WriteLn(BoolToStr(ch in ['a'..'z'], True) + ' ' + BoolToStr(ch in ['0'..'9'], True));
  i := 10;
  Inc(i, 5); Dec(i, 2); Dec(i);
  WriteLn(IntToStr(i));
  b := 255; Inc(b);
  WriteLn(IntToStr(b));
end.

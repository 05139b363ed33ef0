program ConvBoolInt;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(BoolToStr(True) + ' ' + BoolToStr(False) + ' ' + BoolToStr(True, True) + ' ' + BoolToStr(False, True));
  WriteLn(IntToStr(Ord(True)) + ' ' + BoolToStr(Boolean(0), True) + ' ' + BoolToStr(Boolean(1), True));
  WriteLn(IntToStr(Integer('A')) + ' ' + Char(97) + ' ' + IntToStr(Byte(300)) + ' ' + IntToStr(ShortInt(200)) + ' ' + IntToStr(Word(-1)));
end.

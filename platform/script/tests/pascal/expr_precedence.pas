program ExprPrecedence;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(IntToStr(2 + 3 * 4) + ' ' + IntToStr((2 + 3) * 4) + ' ' + IntToStr(20 div 3 * 3));
  WriteLn(IntToStr(1 + 2 shl 3) + ' ' + IntToStr(7 and 3 + 1) + ' ' + IntToStr(10 - 4 - 3));
  WriteLn(BoolToStr((1 < 2) and (3 > 2), True) + ' ' + BoolToStr((1 > 2) or (2 = 2), True));
  WriteLn(BoolToStr(not False and True, True) + ' ' + BoolToStr(True xor True, True));
  WriteLn(FloatToStr(10 / 4) + ' ' + FloatToStr(10 / 4 * 2) + ' ' + FloatToStr(1 - 0.25 * 2));
  WriteLn(IntToStr(100 mod 7 * 2) + ' ' + IntToStr(-(3 + 4) * 2));
end.

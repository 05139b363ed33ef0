program ExprUnaryMinus;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i: Integer; x: Double;
begin
  WriteLn(IntToStr(-1 and 255));
  WriteLn(IntToStr(-8 shr 1));
  WriteLn(IntToStr(-7 mod 3) + ' ' + IntToStr(-7 div 2));
  WriteLn(IntToStr(- 2 * 3) + ' ' + IntToStr(-2 + 3));
  i := 5;
  WriteLn(IntToStr(-i and 255) + ' ' + IntToStr(not i and 15));
  WriteLn(IntToStr(-i * -2) + ' ' + IntToStr(- (i - 10)));
  WriteLn(BoolToStr(not (i > 3) or (i = 5), True));
  x := 2.5;
  WriteLn(FloatToStr(-x * 2) + ' ' + FloatToStr(-x + 1));
end.

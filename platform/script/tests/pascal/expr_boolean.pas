program ExprBoolean;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var a, b: Boolean; n: Integer;
begin
  a := True; b := False;
  WriteLn(BoolToStr(a and b, True) + ' ' + BoolToStr(a or b, True) + ' ' + BoolToStr(a xor b, True) + ' ' + BoolToStr(not a, True));
  WriteLn(BoolToStr(a) + ' ' + BoolToStr(b) + ' ' + BoolToStr(a, 'yes', 'no'));
  n := 0;
  if (n <> 0) and (10 div n > 1) then WriteLn('never') else WriteLn('short-circuit and');
  if (n = 0) or (10 div n > 1) then WriteLn('short-circuit or');
  WriteLn(IntToStr(Ord(a)) + ' ' + IntToStr(Ord(b)));
  WriteLn(BoolToStr(a > b, True) + ' ' + BoolToStr(a = b, True));
end.

program ArrStatic;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
{$R+}
var a, b: array[1..5] of Integer; m: array[0..2, 0..2] of Integer; i, j, s: Integer;
begin
  for i := 1 to 5 do a[i] := i * i;
  s := 0;
  for i := Low(a) to High(a) do s := s + a[i];
  WriteLn(IntToStr(s) + ' ' + IntToStr(Low(a)) + ' ' + IntToStr(High(a)) + ' ' + IntToStr(Length(a)));
  b := a;
  b[1] := 100;
  WriteLn(IntToStr(a[1]) + ' ' + IntToStr(b[1]));
  for i := 0 to 2 do
    for j := 0 to 2 do
      m[i, j] := i * 3 + j;
  WriteLn(IntToStr(m[2, 1]) + ' ' + IntToStr(m[1][2]));
  try
    i := 6;
    a[i] := 1;
    WriteLn('no range check');
  except
    on E: Exception do WriteLn(E.ClassName);
  end;
end.

program RoutinesDeepRecursion;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
function Down(n: Integer): Integer;
begin
  if n = 0 then Result := 0 else Result := Down(n - 1) + 1;
end;

function SumTo(n: Int64): Int64;
begin
  if n = 0 then Result := 0 else Result := n + SumTo(n - 1);
end;
begin
  WriteLn(IntToStr(Down(100000)));
  WriteLn(IntToStr(SumTo(50000)));
end.

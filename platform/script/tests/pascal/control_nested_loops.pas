program ControlNestedLoops;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i, j, n, total: Integer; s: String;
begin
  n := 0;
  for i := 1 to 20 do
  begin
    j := 2;
    while (j * j <= i) and (i mod j <> 0) do Inc(j);
    if (i > 1) and (j * j > i) then
    begin
      s := s + IntToStr(i) + ' ';
      Inc(n);
    end;
  end;
  WriteLn(Trim(s) + ' (' + IntToStr(n) + ')');
  total := 0;
  for i := 1 to 10 do
    for j := 1 to 10 do
    begin
      if j > i then Break;
      total := total + i * j;
    end;
  WriteLn(IntToStr(total));
end.

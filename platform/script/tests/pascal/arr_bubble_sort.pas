program ArrBubbleSort;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var Data: array[0..5] of Integer; i, j, t: Integer; s: String;
begin
  Data[0] := 5; Data[1] := 3; Data[2] := 9; Data[3] := 1; Data[4] := 7; Data[5] := 3;
  for i := 0 to High(Data) - 1 do
    for j := 0 to High(Data) - 1 - i do
      if Data[j] > Data[j + 1] then
      begin
        t := Data[j]; Data[j] := Data[j + 1]; Data[j + 1] := t;
      end;
  s := '';
  for i := 0 to High(Data) do s := s + IntToStr(Data[i]) + ' ';
  WriteLn(s);
end.
